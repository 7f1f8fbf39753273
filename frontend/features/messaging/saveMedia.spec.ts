import { describe, expect, it } from 'vitest';
import { fileNameOf, savableMedia } from './saveMedia';

describe('saving media', () => {
  it('saves only the pictures and videos of a message', () => {
    const media = [
      { id: '1', type: 'image', url: 'https://s.velmora.com/files/a.jpg' },
      { id: '2', type: 'audio', url: 'https://s.velmora.com/files/b.wav' },
      { id: '3', type: 'video', url: 'https://s.velmora.com/files/c.mp4' },
      { id: '4', type: 'file', url: 'https://s.velmora.com/files/d.pdf' },
      { id: '5', type: 'image', url: 'javascript:alert(1)' },
    ];
    expect(savableMedia(media).map((entry) => entry.id)).toEqual(['1', '3']);
  });

  it('names the download after the last path segment', () => {
    expect(fileNameOf('https://s.velmora.com/files/x/photo.1080.1920.jpg?v=2')).toBe('photo.1080.1920.jpg');
  });
});
