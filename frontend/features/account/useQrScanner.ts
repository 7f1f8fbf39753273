// The camera of the scanner screen: our own getUserMedia stream (so that its failures keep their
// names), decoded frame by frame by qr-scanner's worker.
import { onUnmounted, ref, type Ref } from 'vue';
import { namedError } from './cameraErrors';

export const SCAN_INTERVAL_MS = 250;

export function useQrScanner(video: Ref<HTMLVideoElement | null>, onCode: (text: string) => void) {
  const scanning = ref(false);
  let stream: MediaStream | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let decoder: typeof import('qr-scanner').default | undefined;

  async function openCamera(): Promise<MediaStream> {
    if (!window.isSecureContext) throw namedError('InsecureContextError', 'insecure context');
    if (!navigator.mediaDevices?.getUserMedia) throw namedError('StreamApiNotSupportedError', 'no getUserMedia');
    return navigator.mediaDevices.getUserMedia({ video: { facingMode: 'environment' }, audio: false });
  }

  async function scanFrame(): Promise<void> {
    if (!scanning.value || !video.value || !decoder) return;
    try {
      const result = await decoder.scanImage(video.value, { returnDetailedScanResult: true });
      if (result.data && scanning.value) {
        stop();
        onCode(result.data);
        return;
      }
    } catch {
      // No code in this frame.
    }
    if (scanning.value) timer = setTimeout(() => void scanFrame(), SCAN_INTERVAL_MS);
  }

  async function start(): Promise<void> {
    stop();
    decoder ??= (await import('qr-scanner')).default;
    stream = await openCamera();
    if (!video.value) return stop();
    video.value.srcObject = stream;
    await video.value.play();
    scanning.value = true;
    void scanFrame();
  }

  function stop(): void {
    scanning.value = false;
    clearTimeout(timer);
    stream?.getTracks().forEach((track) => track.stop());
    stream = null;
    if (video.value) video.value.srcObject = null;
  }

  onUnmounted(stop);
  return { scanning, start, stop };
}
