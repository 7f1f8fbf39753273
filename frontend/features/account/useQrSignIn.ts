// The signing-in side of QR sign-in: the "qr-login" channel gives this client an id, the QR code
// shows it with our device id and session name, and the channel brings the tokens once another
// signed-in device approved it.
import { ref } from 'vue';
import QRCode from 'qrcode';
import { useChannel } from '@core/socket';
import { log } from '@core/diagnostics';
import { navigate } from '@core/app';
import { qrPayload } from './device';
import { completeSignIn, isTokenPair } from './session';

export function useQrSignIn(identity: () => { deviceId: string; sessionName: string }, signal: AbortSignal) {
  const panelOpen = ref(false);
  const qrImage = ref<string | null>(null);

  async function handleFrame(text: string): Promise<void> {
    if (text.includes('refresh')) {
      let pair: unknown;
      try {
        pair = JSON.parse(text);
      } catch {
        log('Login - qr-login message is not a token pair');
        return;
      }
      if (!isTokenPair(pair)) return;
      await completeSignIn(pair, signal);
      navigate('/timeline', 'root', 'replace');
      panelOpen.value = false;
      return;
    }
    const { deviceId, sessionName } = identity();
    qrImage.value = await QRCode.toDataURL(qrPayload(text, deviceId, sessionName), {
      errorCorrectionLevel: 'H',
      width: 560,
      margin: 1,
    });
  }

  useChannel(
    'qr-login',
    (_frame, text) => {
      handleFrame(text).catch((error: unknown) => log(error, 'Login - qr-login error:'));
    },
    { raw: true, label: 'Login - initQrWebSocket()' },
  );

  return { panelOpen, qrImage };
}
