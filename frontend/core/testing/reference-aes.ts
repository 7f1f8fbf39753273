// A small, slow, independent AES (Rijndael with 128-bit blocks) for checking the store's cipher
// format in tests. It derives its tables from the field arithmetic instead of copying them and runs
// the key expansion for any key of 4..16 words (rounds = words + 6), so a 64-byte key gets 22 rounds.

function xtime(a: number): number {
  return ((a << 1) ^ (a & 0x80 ? 0x1b : 0)) & 0xff;
}

function gmul(a: number, b: number): number {
  let product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return product;
}

const rotl8 = (x: number, shift: number) => ((x << shift) | (x >>> (8 - shift))) & 0xff;

const SBOX = new Uint8Array(256);
const INV_SBOX = new Uint8Array(256);
for (let x = 0; x < 256; x++) {
  let inverse = 0;
  if (x !== 0) for (inverse = 1; gmul(x, inverse) !== 1; inverse++);
  const s = inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63;
  SBOX[x] = s;
  INV_SBOX[s] = x;
}

export interface ExpandedKey {
  rounds: number;
  /** 4 * (rounds + 1) words of 4 bytes each. */
  words: Uint8Array[];
}

export function expandKey(key: Uint8Array): ExpandedKey {
  if (key.length % 4 !== 0 || key.length < 16 || key.length > 64) throw new Error('key must be 16..64 bytes, whole words');
  const nk = key.length / 4;
  const rounds = nk + 6;
  const words: Uint8Array[] = [];
  for (let i = 0; i < nk; i++) words.push(key.slice(4 * i, 4 * i + 4));
  let rcon = 1;
  for (let i = nk; i < 4 * (rounds + 1); i++) {
    let temp = Uint8Array.from(words[i - 1]);
    if (i % nk === 0) {
      temp = Uint8Array.from([temp[1], temp[2], temp[3], temp[0]].map((b) => SBOX[b]));
      temp[0] ^= rcon;
      rcon = xtime(rcon);
    } else if (nk > 6 && i % nk === 4) {
      temp = temp.map((b) => SBOX[b]);
    }
    words.push(words[i - nk].map((b, j) => b ^ temp[j]));
  }
  return { rounds, words };
}

function addRoundKey(state: Uint8Array, key: ExpandedKey, round: number): void {
  for (let c = 0; c < 4; c++) for (let r = 0; r < 4; r++) state[4 * c + r] ^= key.words[4 * round + c][r];
}

function shiftRows(state: Uint8Array, inverse: boolean): void {
  const copy = Uint8Array.from(state);
  for (let r = 1; r < 4; r++) {
    for (let c = 0; c < 4; c++) {
      if (inverse) state[r + 4 * ((c + r) % 4)] = copy[r + 4 * c];
      else state[r + 4 * c] = copy[r + 4 * ((c + r) % 4)];
    }
  }
}

function mixColumns(state: Uint8Array, inverse: boolean): void {
  const m = inverse ? [14, 11, 13, 9] : [2, 3, 1, 1];
  for (let c = 0; c < 4; c++) {
    const a = state.slice(4 * c, 4 * c + 4);
    for (let r = 0; r < 4; r++) {
      state[4 * c + r] =
        gmul(a[0], m[(4 - r) % 4]) ^ gmul(a[1], m[(5 - r) % 4]) ^ gmul(a[2], m[(6 - r) % 4]) ^ gmul(a[3], m[(7 - r) % 4]);
    }
  }
}

export function encryptBlock(block: Uint8Array, key: ExpandedKey): Uint8Array {
  const state = Uint8Array.from(block);
  addRoundKey(state, key, 0);
  for (let round = 1; round <= key.rounds; round++) {
    for (let i = 0; i < 16; i++) state[i] = SBOX[state[i]];
    shiftRows(state, false);
    if (round !== key.rounds) mixColumns(state, false);
    addRoundKey(state, key, round);
  }
  return state;
}

export function decryptBlock(block: Uint8Array, key: ExpandedKey): Uint8Array {
  const state = Uint8Array.from(block);
  addRoundKey(state, key, key.rounds);
  for (let round = key.rounds - 1; round >= 0; round--) {
    shiftRows(state, true);
    for (let i = 0; i < 16; i++) state[i] = INV_SBOX[state[i]];
    addRoundKey(state, key, round);
    if (round !== 0) mixColumns(state, true);
  }
  return state;
}

export function cbcEncrypt(plain: Uint8Array, keyBytes: Uint8Array, iv: Uint8Array): Uint8Array {
  const key = expandKey(keyBytes);
  const padLength = 16 - (plain.length % 16);
  const padded = new Uint8Array(plain.length + padLength);
  padded.set(plain);
  padded.fill(padLength, plain.length);
  const out = new Uint8Array(padded.length);
  let previous = iv;
  for (let offset = 0; offset < padded.length; offset += 16) {
    const block = padded.slice(offset, offset + 16).map((b, i) => b ^ previous[i]);
    previous = encryptBlock(block, key);
    out.set(previous, offset);
  }
  return out;
}

export function cbcDecrypt(cipher: Uint8Array, keyBytes: Uint8Array, iv: Uint8Array): Uint8Array {
  if (cipher.length === 0 || cipher.length % 16 !== 0) throw new Error('cipher text is not whole blocks');
  const key = expandKey(keyBytes);
  const out = new Uint8Array(cipher.length);
  let previous = iv;
  for (let offset = 0; offset < cipher.length; offset += 16) {
    const block = cipher.slice(offset, offset + 16);
    out.set(decryptBlock(block, key).map((b, i) => b ^ previous[i]), offset);
    previous = block;
  }
  const padLength = out[out.length - 1];
  if (padLength < 1 || padLength > 16 || out.subarray(out.length - padLength).some((b) => b !== padLength)) {
    throw new Error('bad PKCS#7 padding');
  }
  return out.slice(0, out.length - padLength);
}

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');

/** Decrypts a stored text (32 hex characters of IV, then Base64 cipher text) to its plain text. */
export function referenceDecryptStored(stored: string, keyText: string): string {
  const iv = Uint8Array.from(Buffer.from(stored.slice(0, 32), 'hex'));
  const cipher = Uint8Array.from(Buffer.from(stored.slice(32), 'base64'));
  return new TextDecoder('utf-8', { fatal: true }).decode(cbcDecrypt(cipher, new TextEncoder().encode(keyText), iv));
}

/** Builds a stored text for `plainText` under the UTF-8 bytes of `keyText` with the given IV. */
export function referenceEncryptStored(plainText: string, keyText: string, iv: Uint8Array): string {
  const cipher = cbcEncrypt(new TextEncoder().encode(plainText), new TextEncoder().encode(keyText), iv);
  return hex(iv) + Buffer.from(cipher).toString('base64');
}
