/**
 * Build-time settings are inlined by the bundler, which only replaces literal
 * member accesses; each setting is therefore read by name, through both of the
 * forms a build may use, and a form the build did not provide reads as absent.
 */
type Reader = () => string | undefined;

type ImportMetaWithEnv = ImportMeta & { env?: Record<string, string | boolean | undefined> };

function firstDefined(...readers: Reader[]): string | undefined {
  for (const read of readers) {
    try {
      const value = read();
      if (value !== undefined && value !== '') return value;
    } catch {
      // `process` does not exist in the web view unless the build replaced the access.
    }
  }
  return undefined;
}

export function readServerHostname(): string | undefined {
  return firstDefined(
    () => (import.meta as ImportMetaWithEnv).env?.NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME as string | undefined,
    () => process.env.NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME,
  );
}

export function readServerPort(): string | undefined {
  return firstDefined(
    () => (import.meta as ImportMetaWithEnv).env?.NEXT_PUBLIC_QUORVANE_SERVER_PORT as string | undefined,
    () => process.env.NEXT_PUBLIC_QUORVANE_SERVER_PORT,
  );
}

export function isDevelopmentBuild(): boolean {
  return (
    firstDefined(
      () => process.env.NODE_ENV,
      () => (import.meta as ImportMetaWithEnv).env?.MODE as string | undefined,
    ) === 'development'
  );
}

/**
 * The audience of every API token: the HTTPS origin of the API server's host.
 * Sign-in and the inference client ask for the same one.
 */
export function getQuorvaneApiAudience(hostname = readServerHostname()): string {
  if (!hostname) throw new Error('NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME is not set');
  return `https://${hostname}`;
}
