// The bytes of pending attachments: one Blob per attachment, keyed by the attachment's id, in an
// IndexedDB database of their own. IndexedDB keeps a Blob on disk and hands back a disk-backed Blob,
// so a 1 GiB attachment never has to be in the page's memory; chunks are sliced from it when sent.
import { config } from '@core/config';

const STORE = 'files';

/** Where the engine cannot store Blobs (the test environment), the bytes are kept as an ArrayBuffer. */
interface BytesRecord {
  bytesOfBlob: ArrayBuffer;
  type: string;
}

let database: Promise<IDBDatabase> | null = null;
let blobsSupported: Promise<boolean> | null = null;

export function attachmentFilesDatabaseName(): string {
  return `${config.storeName}-attachment-files`;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function transactionDone(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('attachment file store: transaction aborted'));
    tx.onerror = () => reject(tx.error);
  });
}

function open(): Promise<IDBDatabase> {
  database ??= new Promise<IDBDatabase>((resolve, reject) => {
    const req = indexedDB.open(attachmentFilesDatabaseName(), 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    req.onsuccess = () => {
      const db = req.result;
      // Another page deleting or upgrading the database must not be blocked by this connection.
      db.onversionchange = () => {
        db.close();
        database = null;
      };
      resolve(db);
    };
    req.onerror = () => {
      database = null;
      reject(req.error);
    };
  });
  return database;
}

async function run<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const tx = (await open()).transaction(STORE, mode);
  const [result] = await Promise.all([request(work(tx.objectStore(STORE))), transactionDone(tx)]);
  return result;
}

function isBlob(value: unknown): value is Blob {
  return typeof Blob !== 'undefined' && value instanceof Blob;
}

function supportsBlobs(): Promise<boolean> {
  blobsSupported ??= (async () => {
    const probeKey = '\u0000blob-probe';
    try {
      await run('readwrite', (store) => store.put(new Blob([new Uint8Array([1, 2])]), probeKey));
      const back = await run('readonly', (store) => store.get(probeKey));
      await run('readwrite', (store) => store.delete(probeKey));
      return isBlob(back) && back.size === 2;
    } catch {
      return false;
    }
  })();
  return blobsSupported;
}

export async function putAttachmentFile(id: string, file: Blob): Promise<void> {
  const value: Blob | BytesRecord = (await supportsBlobs())
    ? file
    : { bytesOfBlob: await file.arrayBuffer(), type: file.type };
  await run('readwrite', (store) => store.put(value, id));
}

export async function getAttachmentFile(id: string): Promise<Blob | null> {
  const value = (await run('readonly', (store) => store.get(id))) as Blob | BytesRecord | undefined;
  if (value === undefined || value === null) return null;
  if (isBlob(value)) return value;
  return new Blob([value.bytesOfBlob], { type: value.type });
}

export async function deleteAttachmentFile(id: string): Promise<void> {
  await run('readwrite', (store) => store.delete(id));
}

export async function attachmentFileIds(): Promise<string[]> {
  const keys = await run('readonly', (store) => store.getAllKeys());
  return keys.map(String).filter((key) => !key.startsWith('\u0000'));
}

/** Closes the connection (tests delete the database between cases). */
export async function closeAttachmentFiles(): Promise<void> {
  const db = database;
  database = null;
  if (db) (await db).close();
}
