// What the global set-up tells the tests about the platform it started.
export interface PlatformInfo {
  port: number;
  controlPort: number;
  /** Loopback addresses of the three general hosts, all on `port`. */
  hosts: string[];
  /** The platform appends every one-time code here as one JSON line. */
  codesFile: string;
}

declare module 'vitest' {
  export interface ProvidedContext {
    platform: PlatformInfo | null;
  }
}
