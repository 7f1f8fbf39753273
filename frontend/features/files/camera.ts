// One still photo from the device camera: the desktop window has no camera app, so the first
// steady frame of the camera stream is taken at its full resolution.

export interface CapturedPhoto {
  /** The picture's bytes in base64, without a data-URL prefix. */
  base64String: string;
  /** As a camera reports it: "jpeg", "png". */
  format: string;
}

export type CameraCapture = () => Promise<CapturedPhoto>;

/** Thrown when the user refused the camera; the gallery treats it as a cancelled capture. */
export class CaptureCancelled extends Error {
  constructor() {
    super('User cancelled photos app');
  }
}

/** Time for the camera to settle its exposure before the frame is taken. */
const SETTLE_MS = 400;

export const captureCameraPhoto: CameraCapture = async () => {
  let stream: MediaStream;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ video: { width: { ideal: 4096 }, height: { ideal: 2160 } } });
  } catch (error) {
    if (error instanceof DOMException && (error.name === 'NotAllowedError' || error.name === 'AbortError')) throw new CaptureCancelled();
    throw error;
  }
  try {
    const video = document.createElement('video');
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    await video.play();
    await new Promise((done) => setTimeout(done, SETTLE_MS));
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    canvas.getContext('2d')?.drawImage(video, 0, 0);
    const dataUrl = canvas.toDataURL('image/jpeg', 1);
    return { base64String: dataUrl.slice(dataUrl.indexOf(',') + 1), format: 'jpeg' };
  } finally {
    for (const track of stream.getTracks()) track.stop();
  }
};

export function photoFile(photo: CapturedPhoto, name: string): File {
  const binary = atob(photo.base64String);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new File([bytes], name, { type: `image/${photo.format}` });
}
