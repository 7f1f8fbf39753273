// Every test file gets a real IndexedDB implementation in place of the browser's.
import 'fake-indexeddb/auto';
