/**
 * Build-time settings. The web build replaces each literal `process.env.NAME`
 * with the value it was compiled with; under Vitest the reads see the process
 * environment. A build without a value leaves no `process` behind, which reads
 * as absent.
 */
function read(reader: () => string | undefined): string | undefined {
  try {
    const value = reader();
    return value === '' ? undefined : value;
  } catch {
    return undefined;
  }
}

export function readServerHostname(): string | undefined {
  return read(() => process.env.NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME);
}

export function readServerPort(): string | undefined {
  return read(() => process.env.NEXT_PUBLIC_QUORVANE_SERVER_PORT);
}

/** "development" and "test" builds talk plain HTTP to the local API server. */
export function isDevelopmentBuild(): boolean {
  const nodeEnv = read(() => process.env.NODE_ENV);
  return nodeEnv === 'development' || nodeEnv === 'test';
}

/**
 * The audience of every API token: the HTTPS origin of the API server's host.
 * Sign-in and the inference client ask for the same one.
 */
export function getQuorvaneApiAudience(hostname = readServerHostname()): string {
  if (!hostname) throw new Error('NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME is not set');
  return `https://${hostname}`;
}
