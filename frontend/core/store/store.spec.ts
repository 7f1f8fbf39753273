import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { config } from '../config';
import { captureConsole, type ConsoleCapture } from '../testing/console';
import { rawKeys, rawStore } from '../testing/store';
import {
  cbcDecrypt,
  cbcEncrypt,
  encryptBlock,
  expandKey,
  referenceDecryptStored,
  referenceEncryptStored,
} from '../testing/reference-aes';
import * as cipher from './cipher';
import { dropAllRecords } from './recordCache';
import {
  decryptText,
  encryptText,
  getCacheEntry,
  getChunkProgress,
  getContactList,
  getSetting,
  getUploadQueue,
  getUserField,
  openStore,
  RecordKey,
  removeAllLocalData,
  removeLocalContactList,
  removeLocalSettingsData,
  removeUserField,
  setCacheEntry,
  setChunkProgress,
  setContactList,
  setSetting,
  setUploadQueue,
  setUserField,
  showAllLocalData,
} from '.';

// The real cipher, watched: a field read served from memory must not decrypt.
vi.mock('./cipher', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./cipher')>();
  return { ...actual, decryptValue: vi.fn(actual.decryptValue) };
});

const STORED_FORMAT = /^[0-9a-f]{32}[A-Za-z0-9+/]+={0,2}$/;
const fromHex = (text: string) => Uint8Array.from(Buffer.from(text, 'hex'));

beforeEach(async () => {
  await openStore();
  await removeAllLocalData();
});

describe('the independent reference AES', () => {
  // FIPS-197 appendix C: proves the reference itself before it judges the store's cipher.
  it.each([
    ['AES-128', '000102030405060708090a0b0c0d0e0f', '69c4e0d86a7b0430d8cdb78070b4c55a', 10],
    ['AES-192', '000102030405060708090a0b0c0d0e0f1011121314151617', 'dda97ca4864cdfe06eaf70a0ec0d7191', 12],
    ['AES-256', '000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f', '8ea2b7ca516745bfeafc49904b496089', 14],
  ])('matches the published %s vector', (_name, key, expected, rounds) => {
    const expanded = expandKey(fromHex(key));
    expect(expanded.rounds).toBe(rounds);
    expect(Buffer.from(encryptBlock(fromHex('00112233445566778899aabbccddeeff'), expanded)).toString('hex')).toBe(expected);
  });

  it('runs 22 rounds over a 64-byte key and round-trips', () => {
    const key = new TextEncoder().encode(config.storeCipherKey);
    expect(key.length).toBe(64);
    expect(expandKey(key).rounds).toBe(22);
    const iv = new Uint8Array(16).fill(7);
    const plain = new TextEncoder().encode('round trip through 22 rounds');
    expect(new TextDecoder().decode(cbcDecrypt(cbcEncrypt(plain, key, iv), key, iv))).toBe('round trip through 22 rounds');
  });
});

describe('the encrypted value format', () => {
  it('stores 32 lower-case hex characters of IV and Base64 cipher text that the reference AES decrypts', async () => {
    const stored = await encryptText('Grüße, velmora ✓');
    expect(stored).toMatch(STORED_FORMAT);
    expect(referenceDecryptStored(stored, config.storeCipherKey)).toBe('Grüße, velmora ✓');
  });

  it('reads a value that the reference AES encrypted', async () => {
    const iv = fromHex('00112233445566778899aabbccddeeff');
    const stored = referenceEncryptStored('made elsewhere', config.storeCipherKey, iv);
    expect(await decryptText(stored)).toBe('made elsewhere');
  });

  it('keeps whole records as encrypted JSON text in the database', async () => {
    await setUserField('username', 'alice');
    await setUserField('is_premium', true);
    const stored = await rawStore().getItem<string>(RecordKey.userData);
    expect(stored).toMatch(STORED_FORMAT);
    expect(JSON.parse(referenceDecryptStored(stored!, config.storeCipherKey))).toEqual({ username: 'alice', is_premium: true });
  });

  it('uses the whole 64-byte key, not a 32-byte prefix of it', async () => {
    const stored = await encryptText('whole key');
    expect(() => referenceDecryptStored(stored, config.storeCipherKey.slice(0, 32))).toThrow();
  });

  it('gives two different texts for the same value, both decrypting to it', async () => {
    const first = await encryptText('same value');
    const second = await encryptText('same value');
    expect(first).not.toBe(second);
    expect(first.slice(0, 32)).not.toBe(second.slice(0, 32));
    expect(await decryptText(first)).toBe('same value');
    expect(await decryptText(second)).toBe('same value');
  });
});

describe('reading fields', () => {
  it.each([
    ['false', false, null],
    ['zero', 0, null],
    ['empty text', '', null],
    ['null', null, null],
    ['the text "false"', 'false', 'false'],
    ['true', true, true],
    ['a number', 7, 7],
    ['a text', 'alice', 'alice'],
    ['an empty list', [], []],
    ['a list', [{ email: 'a@b.c', id: 1, is_verified: true }], [{ email: 'a@b.c', id: 1, is_verified: true }]],
    ['a map', { chats: 2 }, { chats: 2 }],
  ])('reads %s back as expected', async (_name, stored, expected) => {
    await setUserField('week_start', stored);
    expect(await getUserField('week_start')).toEqual(expected);
  });

  it('reads absent fields of absent and existing records as null', async () => {
    expect(await getUserField('username')).toBeNull();
    expect(await getSetting('debugModeValue')).toBeNull();
    await setSetting('theme', 'dark');
    expect(await getSetting('debugModeValue')).toBeNull();
    expect(await getSetting('theme')).toBe('dark');
  });

  it('keeps each helper family in its own record', async () => {
    await setUserField('x', 'user');
    await setSetting('x', 'setting');
    await setContactList('x', 'contacts');
    await setCacheEntry('x', 'cache');
    await setUploadQueue('x', 'queue');
    await setChunkProgress('x', 'chunks');
    expect(await Promise.all([getUserField('x'), getSetting('x'), getContactList('x'), getCacheEntry('x'), getUploadQueue('x'), getChunkProgress('x')]))
      .toEqual(['user', 'setting', 'contacts', 'cache', 'queue', 'chunks']);
  });

  it('keeps the upload records as plain values', async () => {
    const queue = JSON.stringify([{ id: 'k1', text: 'hi' }]);
    await setUploadQueue('attachmentsLocal', queue);
    expect(await rawStore().getItem(RecordKey.filesAttachments)).toEqual({ attachmentsLocal: queue });
  });
});

describe('removing', () => {
  it('does not rewrite the record when the field is absent', async () => {
    await setUserField('username', 'alice');
    const before = await rawStore().getItem<string>(RecordKey.userData);
    await removeUserField('oldMessage');
    // Every write uses a fresh IV, so an unchanged text proves nothing was written.
    expect(await rawStore().getItem<string>(RecordKey.userData)).toBe(before);
  });

  it('removes a present field and keeps the others', async () => {
    await setUserField('username', 'alice');
    await setUserField('oldMessage', { id: 3 });
    await removeUserField('oldMessage');
    expect(await getUserField('oldMessage')).toBeNull();
    expect(await getUserField('username')).toBe('alice');
  });

  it('removes all local data of both instances, settings included', async () => {
    await setUserField('access_token', 'a');
    await setSetting('theme', 'dark');
    await setCacheEntry('tags', ['x']);
    await setUploadQueue('attachmentsLocal', '[]');
    await setChunkProgress('attachmentsChunkLocal', '{}');
    await rawStore().setItem('strayKey', 1);
    await removeAllLocalData();
    expect(await rawKeys()).toEqual([]);
    expect(await getSetting('theme')).toBeNull();
  });

  it('clears only settings and contact lists when asked to', async () => {
    await setUserField('username', 'alice');
    await setSetting('theme', 'dark');
    await setContactList('velmora', [1]);
    await removeLocalSettingsData();
    await removeLocalContactList();
    expect(await rawKeys()).toEqual([RecordKey.userData]);
  });
});

describe('concurrent updates of one record', () => {
  it('loses no field when many writers set different fields at once', async () => {
    const writers = Array.from({ length: 150 }, (_, i) => setUserField(`field_${i}`, `value_${i}`));
    await Promise.all(writers);
    const values = await Promise.all(Array.from({ length: 150 }, (_, i) => getUserField(`field_${i}`)));
    expect(values).toEqual(Array.from({ length: 150 }, (_, i) => `value_${i}`));
  });

  it('applies interleaved sets and removes in the order they were started', async () => {
    await setUserField('oldMessage', { id: 1 });
    const started = [
      setUserField('counters', { chats: 1 }),
      removeUserField('oldMessage'),
      setUserField('access_token', 'first'),
      setUserField('access_token', 'second'),
      setUploadQueue('attachmentsLocal', '[1]'),
      setUserField('session_last_url', '/chats'),
    ];
    // A read started after the writes sees all of them without awaiting them first.
    const read = getUserField('access_token');
    await Promise.all(started);
    expect(await read).toBe('second');
    expect(await getUserField('oldMessage')).toBeNull();
    expect(await getUserField('counters')).toEqual({ chats: 1 });
    expect(await getUserField('session_last_url')).toBe('/chats');
  });

  it('goes on with later updates after one update failed', async () => {
    await rawStore().setItem(RecordKey.appCache, 'not ours');
    const errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failing = setCacheEntry('tags', ['a']);
    const later = setCacheEntry('tags', ['b']);
    await expect(failing).rejects.toThrow('Error decrypting value');
    await later;
    expect(await getCacheEntry('tags')).toEqual(['b']);
    errorSpy.mockRestore();
  });
});

describe('a value that cannot be decrypted', () => {
  let errorSpy: MockInstance<typeof console.error>;
  beforeEach(() => {
    errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => errorSpy.mockRestore());

  const otherKey = 'f'.repeat(64);
  it.each([
    ['random text', 'hello there'],
    ['a value under another key', referenceEncryptStored('{"access_token":"x"}', otherKey, new Uint8Array(16).fill(1))],
    ['a truncated value', referenceEncryptStored('{"username":"alice"}', config.storeCipherKey, new Uint8Array(16)).slice(0, 40)],
    ['an upper-case IV', referenceEncryptStored('{}', config.storeCipherKey, new Uint8Array(16).fill(0xab)).toUpperCase()],
    ['valid cipher text of something that is not JSON', referenceEncryptStored('not json', config.storeCipherKey, new Uint8Array(16))],
  ])('(%s) logs the error, clears the whole database and fails the read', async (_name, stored) => {
    await setSetting('theme', 'dark');
    await setUploadQueue('attachmentsLocal', '[]');
    await rawStore().setItem(RecordKey.userData, stored);
    await expect(getUserField('access_token')).rejects.toThrow('Error decrypting value');
    expect(errorSpy.mock.calls.some((call) => call[0] === 'Error decrypting value')).toBe(true);
    expect(await rawKeys()).toEqual([]);
  });

  it('does the same for the decrypt-text helper', async () => {
    await setUserField('access_token', 'a');
    await expect(decryptText('00'.repeat(16) + 'AAAAAAAAAAAAAAAAAAAAAA==')).rejects.toThrow('Error decrypting value');
    expect(errorSpy).toHaveBeenCalledWith('Error decrypting value', expect.anything());
    expect(await rawKeys()).toEqual([]);
  });
});

describe('showAllLocalData', () => {
  let output: ConsoleCapture;
  beforeEach(() => {
    output = captureConsole();
  });
  afterEach(() => output.restore());

  it('logs every record through its own instance, with tokens redacted, and clears nothing', async () => {
    await setUserField('access_token', 'secret-access-value');
    await setUserField('username', 'alice');
    await setSetting('theme', 'light');
    const queue = JSON.stringify([{ id: 'k1' }]);
    await setUploadQueue('attachmentsLocal', queue);
    await showAllLocalData();

    expect(output.withLabel('👀 localUserData contains:')[0].value).toEqual({ access_token: '[redacted]', username: 'alice' });
    expect(output.withLabel('👀 localSettingsData contains:')[0].value).toEqual({ theme: 'light' });
    expect(output.withLabel('👀 localFilesAttachments contains:')[0].value).toEqual({ attachmentsLocal: queue });
    expect(output.entries.filter((entry) => entry.header.includes('👀 '))).toHaveLength(3);
    expect(output.text()).not.toContain('secret-access-value');
    expect(await getUploadQueue('attachmentsLocal')).toBe(queue);
  });
});

describe('the in-memory copy of each record', () => {
  const decrypts = () => vi.mocked(cipher.decryptValue).mock.calls.length;
  const storeRaw = (key: string, record: unknown) =>
    rawStore().setItem(key, referenceEncryptStored(JSON.stringify(record), config.storeCipherKey, new Uint8Array(16).fill(3)));
  const decryptedRaw = async (key: string) => JSON.parse(referenceDecryptStored((await rawStore().getItem<string>(key))!, config.storeCipherKey));
  let errorSpy: MockInstance<typeof console.error>;
  beforeEach(() => {
    vi.mocked(cipher.decryptValue).mockClear();
    errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    errorSpy.mockRestore();
    vi.restoreAllMocks();
  });

  it('serves reads after writes, concurrent ones included, without decrypting', async () => {
    const counters = { chats: 2, each_chat: { '7': { messages: 1, last_message: { content: { text: 'hi' } } } } };
    await setUserField('counters', counters);
    await Promise.all(Array.from({ length: 40 }, (_, i) => setUserField(`field_${i}`, i + 1)));
    const read = getUserField('access_token');
    void setUserField('access_token', 'later');
    expect(await read).toBeNull();
    expect(await getUserField('access_token')).toBe('later');
    expect(await Promise.all(Array.from({ length: 40 }, (_, i) => getUserField(`field_${i}`)))).toEqual(Array.from({ length: 40 }, (_, i) => i + 1));
    expect(await getUserField('counters')).toEqual(counters);
    expect(decrypts()).toBe(0);
    // Still written through: the database holds every field.
    expect(Object.keys(await decryptedRaw(RecordKey.userData))).toHaveLength(42);
  });

  it('decrypts a stored record once, on its first read', async () => {
    await storeRaw(RecordKey.userData, { access_token: 'stored', username: 'alice' });
    expect(await getUserField('access_token')).toBe('stored');
    expect(await getUserField('username')).toBe('alice');
    await setUserField('username', 'bob');
    expect(await getUserField('username')).toBe('bob');
    expect(decrypts()).toBe(1);
  });

  it('reads from memory exactly what a read of the database gives', async () => {
    const value = { when: new Date(0), gone: undefined, nested: [{ n: 1, skip: () => 1 }], text: 'ü', big: 1e21, nan: NaN };
    await setUserField('oldMessage', value);
    await setUserField('extra_phones', undefined);
    await setUploadQueue('attachmentsLocal', { when: new Date(0), list: [1, { a: null }], gone: undefined });
    const warm = [await getUserField('oldMessage'), await getUserField('extra_phones'), await getUploadQueue('attachmentsLocal')];
    dropAllRecords();
    const cold = [await getUserField('oldMessage'), await getUserField('extra_phones'), await getUploadQueue('attachmentsLocal')];
    expect(warm).toStrictEqual(cold);
    expect(warm[0]).toEqual({ when: '1970-01-01T00:00:00.000Z', nested: [{ n: 1 }], text: 'ü', big: 1e21, nan: null });
  });

  it.each([
    ['encrypted', getUserField, setUserField],
    ['plain', getUploadQueue, setUploadQueue],
  ] as const)('cannot be changed through a value read or written (%s record)', async (_kind, get, set) => {
    const written = { list: [1, 2], inner: { flag: 'yes' } };
    await set('oldMessage', written);
    written.list.push(3);
    const read = (await get('oldMessage')) as typeof written;
    read.list.push(4);
    read.inner.flag = 'changed';
    expect(await get('oldMessage')).toEqual({ list: [1, 2], inner: { flag: 'yes' } });
  });

  it.each([
    ['an encrypted record', RecordKey.userData, getUserField, setUserField],
    ['a plain record', RecordKey.filesAttachments, getUploadQueue, setUploadQueue],
  ] as const)('keeps the previous value of %s when the database write fails', async (_kind, key, get, set) => {
    await set('username', 'alice');
    const before = await rawStore().getItem(key);
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementationOnce(() => {
      throw new DOMException('disk full', 'QuotaExceededError');
    });
    await expect(set('username', 'bob')).rejects.toThrow('disk full');
    expect(await get('username')).toBe('alice');
    expect(await rawStore().getItem(key)).toEqual(before);
    await set('other', 1);
    expect(await get('username')).toBe('alice');
  });

  // Another tab or window of the web client shares the database: a token refresh or a logout there
  // must be seen here at once, or this window would send a refresh token that was already rotated.
  it('sees what another tab wrote, decrypting only that change', async () => {
    await setUserField('username', 'alice');
    await storeRaw(RecordKey.userData, { username: 'from another tab' });
    expect(await getUserField('username')).toBe('from another tab');
    expect(await getUserField('username')).toBe('from another tab');
    expect(decrypts()).toBe(1);
    await rawStore().removeItem(RecordKey.userData);
    expect(await getUserField('username')).toBeNull();
  });

  it.each([
    ['removing all local data', RecordKey.userData, () => removeAllLocalData(), () => getUserField('username')],
    ['clearing the settings', RecordKey.settings, () => removeLocalSettingsData(), () => getSetting('username')],
    ['clearing the contact lists', RecordKey.contactList, () => removeLocalContactList(), () => getContactList('username')],
  ])('drops the copy when %s', async (_event, key, drop, read) => {
    await setUserField('username', 'alice');
    await setSetting('username', 'alice');
    await setContactList('username', 'alice');
    await drop();
    await storeRaw(key, { username: 'written after' });
    expect(await read()).toBe('written after');
  });

  it.each([
    ['a record', () => getCacheEntry('tags')],
    ['the decrypt-text helper', () => decryptText('not ours')],
  ])('drops every copy when %s cannot be decrypted', async (_name, fail) => {
    await setUserField('username', 'alice');
    await setSetting('theme', 'dark');
    await setUploadQueue('attachmentsLocal', '[1]');
    await rawStore().setItem(RecordKey.appCache, 'not ours');
    await expect(fail()).rejects.toThrow('Error decrypting value');
    expect(await rawKeys()).toEqual([]);
    expect(await Promise.all([getUserField('username'), getSetting('theme'), getUploadQueue('attachmentsLocal')])).toEqual([null, null, null]);
  });

  it('agrees with the database after a clearing that ran during writes of other records', async () => {
    await setSetting('theme', 'light');
    const writes = [setSetting('theme', 'dark'), setUserField('username', 'alice'), setUploadQueue('attachmentsLocal', '[1]')];
    const failing = decryptText('not ours');
    await Promise.allSettled([...writes, failing]);
    const warm = await Promise.all([getSetting('theme'), getUserField('username'), getUploadQueue('attachmentsLocal')]);
    dropAllRecords();
    const cold = await Promise.all([getSetting('theme'), getUserField('username'), getUploadQueue('attachmentsLocal')]);
    expect(warm).toEqual(cold);
  });
});
