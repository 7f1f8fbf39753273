// Voice notes: the microphone recorded with MediaRecorder and handed over as a WAV file, named from
// the local time of the stop ("rec_Dec_14_2026_10_36_05.wav").

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const two = (value: number) => String(value).padStart(2, '0');

export function voiceNoteName(date: Date = new Date()): string {
  return (
    `rec_${MONTHS[date.getMonth()]}_${date.getDate()}_${date.getFullYear()}` +
    `_${two(date.getHours())}_${two(date.getMinutes())}_${two(date.getSeconds())}.wav`
  );
}

/** "00:07" */
export function recordingClock(seconds: number): string {
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}

/** 16-bit PCM WAV of mono samples. */
export function encodeWav(samples: Float32Array, sampleRate: number): ArrayBuffer {
  const buffer = new ArrayBuffer(44 + samples.length * 2);
  const view = new DataView(buffer);
  const text = (offset: number, value: string) => {
    for (let index = 0; index < value.length; index++) view.setUint8(offset + index, value.charCodeAt(index));
  };
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, samples.length * 2, true);
  for (let index = 0; index < samples.length; index++) {
    const sample = Math.max(-1, Math.min(1, samples[index]));
    view.setInt16(44 + index * 2, sample < 0 ? sample * 0x8000 : sample * 0x7fff, true);
  }
  return buffer;
}

async function toWav(recording: Blob): Promise<Blob> {
  const context = new AudioContext();
  try {
    const audio = await context.decodeAudioData(await recording.arrayBuffer());
    const mono = new Float32Array(audio.length);
    for (let channel = 0; channel < audio.numberOfChannels; channel++) {
      const data = audio.getChannelData(channel);
      for (let index = 0; index < data.length; index++) mono[index] += data[index] / audio.numberOfChannels;
    }
    return new Blob([encodeWav(mono, audio.sampleRate)], { type: 'audio/wav' });
  } finally {
    void context.close();
  }
}

export class VoiceRecorder {
  private recorder: MediaRecorder | null = null;
  private chunks: Blob[] = [];
  private stream: MediaStream | null = null;

  /** Asks for the microphone and starts; false when refused or unavailable. */
  async start(): Promise<boolean> {
    try {
      this.stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    } catch {
      return false;
    }
    this.chunks = [];
    this.recorder = new MediaRecorder(this.stream);
    this.recorder.addEventListener('dataavailable', (event) => {
      if (event.data.size) this.chunks.push(event.data);
    });
    this.recorder.start();
    return true;
  }

  /** Stops and yields the recording as a WAV file, or null when nothing was recorded. */
  async stop(): Promise<File | null> {
    const recorder = this.recorder;
    if (!recorder) return null;
    const stopped = new Promise<void>((done) => recorder.addEventListener('stop', () => done(), { once: true }));
    if (recorder.state !== 'inactive') recorder.stop();
    await stopped;
    this.release();
    if (!this.chunks.length) return null;
    const recording = new Blob(this.chunks, { type: recorder.mimeType });
    const wav = await toWav(recording);
    return new File([wav], voiceNoteName(), { type: 'audio/wav' });
  }

  release(): void {
    for (const track of this.stream?.getTracks() ?? []) track.stop();
    this.stream = null;
    this.recorder = null;
  }
}
