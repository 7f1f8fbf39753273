// The store's value cipher: AES-CBC with PKCS#7 padding under a fresh random 16-byte IV. The stored
// text is the IV as 32 lower-case hex characters followed by the cipher text in Base64. The key is
// the UTF-8 bytes of the 64-hex-character configuration text: 64 bytes, hence 16 key words and 22
// rounds (crypto-js runs the generalised key expansion for any key length).
// Only the pieces the cipher uses: the whole crypto-js bundle would weigh on the first screen.
import CryptoJS from 'crypto-js/core';
import 'crypto-js/aes';
import 'crypto-js/pad-nopadding';
import { config } from '../config';

export class DecryptionError extends Error {
  constructor(reason: string) {
    super(`Error decrypting value: ${reason}`);
    this.name = 'DecryptionError';
  }
}

type WordArray = CryptoJS.lib.WordArray;

function bytesToWords(bytes: Uint8Array): WordArray {
  const words: number[] = [];
  for (let i = 0; i < bytes.length; i++) words[i >>> 2] |= bytes[i] << (24 - (i % 4) * 8);
  return CryptoJS.lib.WordArray.create(words, bytes.length);
}

function wordsToBytes(wordArray: WordArray): Uint8Array {
  const bytes = new Uint8Array(Math.max(wordArray.sigBytes, 0));
  for (let i = 0; i < bytes.length; i++) bytes[i] = (wordArray.words[i >>> 2] >>> (24 - (i % 4) * 8)) & 0xff;
  return bytes;
}

let cachedKeyText = '';
let cachedKey: WordArray | null = null;

function cipherKey(): WordArray {
  if (!cachedKey || cachedKeyText !== config.storeCipherKey) {
    cachedKeyText = config.storeCipherKey;
    cachedKey = CryptoJS.enc.Utf8.parse(cachedKeyText);
  }
  return cachedKey;
}

export function encryptString(text: string): string {
  const iv = bytesToWords(globalThis.crypto.getRandomValues(new Uint8Array(16)));
  const encrypted = CryptoJS.AES.encrypt(CryptoJS.enc.Utf8.parse(text), cipherKey(), {
    iv,
    mode: CryptoJS.mode.CBC,
    padding: CryptoJS.pad.Pkcs7,
  });
  return CryptoJS.enc.Hex.stringify(iv) + CryptoJS.enc.Base64.stringify(encrypted.ciphertext);
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

/** Throws a DecryptionError for anything that is not a well-formed value under our key. */
export function decryptString(stored: unknown): string {
  if (typeof stored !== 'string') throw new DecryptionError('not a text');
  const ivHex = stored.slice(0, 32);
  const cipherBase64 = stored.slice(32);
  if (!/^[0-9a-f]{32}$/.test(ivHex)) throw new DecryptionError('malformed initialisation vector');
  if (cipherBase64.length === 0 || cipherBase64.length % 4 !== 0 || !/^[A-Za-z0-9+/]+={0,2}$/.test(cipherBase64)) {
    throw new DecryptionError('malformed cipher text');
  }
  const ciphertext = CryptoJS.enc.Base64.parse(cipherBase64);
  if (ciphertext.sigBytes === 0 || ciphertext.sigBytes % 16 !== 0) throw new DecryptionError('bad cipher text length');

  // Unpadded on our side: crypto-js does not check the padding, and a wrong key must not pass.
  const decrypted = CryptoJS.AES.decrypt(CryptoJS.lib.CipherParams.create({ ciphertext }), cipherKey(), {
    iv: CryptoJS.enc.Hex.parse(ivHex),
    mode: CryptoJS.mode.CBC,
    padding: CryptoJS.pad.NoPadding,
  });
  const bytes = wordsToBytes(decrypted);
  const padLength = bytes[bytes.length - 1];
  if (padLength < 1 || padLength > 16 || padLength > bytes.length) throw new DecryptionError('bad padding');
  for (let i = bytes.length - padLength; i < bytes.length; i++) {
    if (bytes[i] !== padLength) throw new DecryptionError('bad padding');
  }
  try {
    return utf8.decode(bytes.subarray(0, bytes.length - padLength));
  } catch {
    throw new DecryptionError('not UTF-8 text');
  }
}

export function encryptValue(value: unknown): string {
  return encryptString(JSON.stringify(value));
}

export function decryptValue(stored: unknown): unknown {
  const text = decryptString(stored);
  try {
    return JSON.parse(text);
  } catch {
    throw new DecryptionError('not JSON');
  }
}
