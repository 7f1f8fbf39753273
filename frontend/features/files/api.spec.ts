import { describe, expect, it } from 'vitest';
import { removeAllLocalData } from '@core/store';
import { DEMO_USERS, signIn } from '@core/testing/platform';
import { usePlatformTest } from '@core/testing/session';
import {
  deleteAllDfsFiles,
  deleteStoredFile,
  destroyDeletedFile,
  destroyDeletedFiles,
  listDeletedFiles,
  listUploadedFiles,
  recoverAllFiles,
  recoverFile,
  uploadFilesBatch,
} from './api';
import { fileOf, patternBytes, servedBytes, sha256 } from './testing/uploads';
import type { Backend, StoredFile } from './types';

// Quiets the logger; no test reads it.
usePlatformTest();

const ids = (files: StoredFile[] | undefined) => (files ?? []).map((file) => String(file.id)).sort();

describe.each<Backend>(['SFS', 'DFS'])('the %s file store', (backend) => {
  it('uploads a batch, lists it, serves its bytes and deletes one file', async () => {
    await signIn(DEMO_USERS.bob.email);
    const before = ids((await listUploadedFiles(backend))?.data);
    const bytes = [patternBytes(1000, 61), patternBytes(2000, 62)];
    const uploaded = (await uploadFilesBatch(backend, [fileOf(bytes[0], 'one.txt', 'text/plain'), fileOf(bytes[1], 'two.bin', 'application/octet-stream')]))!.data;
    expect(uploaded.map((file) => [file.filename, file.size])).toEqual([
      ['one.txt', 1000],
      ['two.bin', 2000],
    ]);
    expect(sha256((await servedBytes(uploaded[1].link)).bytes)).toBe(sha256(bytes[1]));
    expect(ids((await listUploadedFiles(backend))!.data)).toEqual([...before, ...ids(uploaded)].sort());

    await deleteStoredFile(backend, uploaded[0].id);
    expect(ids((await listUploadedFiles(backend))!.data)).toEqual([...before, String(uploaded[1].id)].sort());
  });

  it("refuses to delete another user's file", async () => {
    await signIn(DEMO_USERS.alice.email);
    const [file] = (await uploadFilesBatch(backend, [fileOf(patternBytes(10), 'mine.txt', 'text/plain')]))!.data;
    await removeAllLocalData();
    await signIn(DEMO_USERS.carol.email);
    await expect(deleteStoredFile(backend, file.id)).rejects.toMatchObject({ response: { status: 404 } });
  });
});

describe('the distributed store bin', () => {
  it('moves files to the bin, recovers and destroys them', async () => {
    await signIn(DEMO_USERS.carol.email);
    await deleteAllDfsFiles();
    await destroyDeletedFiles();
    const files = (await uploadFilesBatch('DFS', ['a', 'b', 'c'].map((name, i) => fileOf(patternBytes(10, i + 70), `${name}.txt`, 'text/plain'))))!.data;

    await deleteStoredFile('DFS', files[0].id);
    expect(ids((await listDeletedFiles())!.data)).toEqual([String(files[0].id)]);
    await recoverFile(files[0].id);
    expect((await listDeletedFiles())!.data).toEqual([]);

    await deleteAllDfsFiles();
    expect((await listUploadedFiles('DFS'))!.data).toEqual([]);
    expect(ids((await listDeletedFiles())!.data)).toEqual(ids(files));
    await destroyDeletedFile(files[1].id);
    await recoverAllFiles();
    expect(ids((await listUploadedFiles('DFS'))!.data)).toEqual(ids([files[0], files[2]]));

    await deleteAllDfsFiles();
    await destroyDeletedFiles();
    expect((await listDeletedFiles())!.data).toEqual([]);
    expect((await listUploadedFiles('DFS'))!.data).toEqual([]);
  });
});
