// "Save media to gallery" in the window: each picture and video of the message is fetched and
// offered as a download under its file name; audio and files are skipped.
import { log } from '@core/diagnostics';
import { linkHref } from './linkify';
import type { MessageMedia } from './types';

export function savableMedia(media: readonly MessageMedia[] | undefined): MessageMedia[] {
  return (media ?? []).filter((entry) => (entry.type === 'image' || entry.type === 'video') && entry.url && linkHref(entry.url));
}

export function fileNameOf(address: string): string {
  return decodeURIComponent(address.split(/[?#]/)[0].split('/').pop() || 'media');
}

function asDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

export async function saveMessageMedia(media: readonly MessageMedia[] | undefined): Promise<number> {
  let saved = 0;
  for (const entry of savableMedia(media)) {
    const address = linkHref(entry.url!)!;
    try {
      const response = await fetch(address);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      const link = document.createElement('a');
      link.href = await asDataUrl(await response.blob());
      link.download = fileNameOf(address);
      link.click();
      saved++;
    } catch (error) {
      log(error, 'Chat - saveMedia() error:');
    }
  }
  return saved;
}
