import { describe, expect, it } from 'vitest';
import { encodeWav, recordingClock, voiceNoteName } from './voiceRecorder';

describe('voice notes', () => {
  it('names the file from the local date and time', () => {
    expect(voiceNoteName(new Date(2026, 11, 14, 10, 36, 5))).toBe('rec_Dec_14_2026_10_36_05.wav');
  });

  it.each([
    [7, '00:07'],
    [75, '01:15'],
  ])('shows %i seconds as %s', (seconds, clock) => {
    expect(recordingClock(seconds)).toBe(clock);
  });

  it('writes a 16-bit mono WAV header and clamps the samples', () => {
    const wav = new DataView(encodeWav(new Float32Array([0, 1, -1, 2]), 8000));
    const text = (offset: number) => String.fromCharCode(...Array.from({ length: 4 }, (_, index) => wav.getUint8(offset + index)));
    expect([text(0), text(8), text(36)]).toEqual(['RIFF', 'WAVE', 'data']);
    expect(wav.getUint32(24, true)).toBe(8000);
    expect(wav.getUint32(40, true)).toBe(8);
    expect([wav.getInt16(44, true), wav.getInt16(46, true), wav.getInt16(48, true), wav.getInt16(50, true)]).toEqual([0, 32767, -32768, 32767]);
  });
});
