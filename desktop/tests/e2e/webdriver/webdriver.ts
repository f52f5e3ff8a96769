// A small client of the W3C WebDriver protocol, enough to drive the desktop
// program through WebKitGTK's own driver (WebKitWebDriver): a session,
// navigation, windows, elements found by CSS or XPath, clicks, typing, scripts
// and screenshots. Every call is bounded in time.

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {}

export interface Element {
  [ELEMENT_KEY]: string;
}

export class WebDriverSession {
  private constructor(
    private readonly driverUrl: string,
    readonly id: string,
  ) {}

  /** Starts the program named in the capabilities and opens a session on its web view. */
  static async create(driverUrl: string, capabilities: Record<string, unknown>): Promise<WebDriverSession> {
    const value = (await call(driverUrl, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } }, 60_000)) as {
      sessionId: string;
    };
    return new WebDriverSession(driverUrl, value.sessionId);
  }

  private send(method: string, path: string, body?: unknown, timeoutMs = 30_000): Promise<unknown> {
    return call(this.driverUrl, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  async url(): Promise<string> {
    return (await this.send('GET', '/url')) as string;
  }

  async navigate(url: string): Promise<void> {
    await this.send('POST', '/url', { url }, 60_000);
  }

  async find(css: string): Promise<Element | undefined> {
    const found = (await this.send('POST', '/elements', { using: 'css selector', value: css })) as Element[];
    return found[0];
  }

  async findXPath(xpath: string): Promise<Element[]> {
    return (await this.send('POST', '/elements', { using: 'xpath', value: xpath })) as Element[];
  }

  async click(element: Element): Promise<void> {
    await this.send('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  async type(element: Element, text: string): Promise<void> {
    await this.send('POST', `/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  async text(element: Element): Promise<string> {
    return (await this.send('GET', `/element/${element[ELEMENT_KEY]}/text`)) as string;
  }

  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.send('POST', '/execute/sync', { script, args })) as T;
  }

  async executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.send('POST', '/execute/async', { script, args })) as T;
  }

  /** The windows of the session (the program's own and any the page opened). */
  async windowHandles(): Promise<string[]> {
    return (await this.send('GET', '/window/handles')) as string[];
  }

  async windowHandle(): Promise<string> {
    return (await this.send('GET', '/window')) as string;
  }

  /** Later commands go to this window. */
  async switchToWindow(handle: string): Promise<void> {
    await this.send('POST', '/window', { handle });
  }

  async title(): Promise<string> {
    return (await this.send('GET', '/title')) as string;
  }

  /** A PNG of the view, after two animation frames so that the last change is drawn. */
  async screenshot(): Promise<Buffer> {
    await this.executeAsync('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
    return Buffer.from((await this.send('GET', '/screenshot')) as string, 'base64');
  }

  async close(): Promise<void> {
    await call(this.driverUrl, 'DELETE', `/session/${this.id}`, undefined, 30_000).catch(() => undefined);
  }
}

async function call(driverUrl: string, method: string, path: string, body: unknown, timeoutMs: number): Promise<unknown> {
  const response = await fetch(`${driverUrl}${path}`, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const answer = (await response.json()) as { value: unknown };
  if (!response.ok) {
    const failure = answer.value as { error?: string; message?: string };
    throw new WebDriverError(`${method} ${path}: ${failure.error ?? response.status}: ${failure.message ?? ''}`);
  }
  return answer.value;
}
