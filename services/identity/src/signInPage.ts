import { FIXTURE_USERS } from './users';

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (char) => `&#${char.charCodeAt(0)};`);
}

/**
 * The provider's hosted sign-in (or sign-up) page: one button per fixture
 * user, plus a way to refuse, which sends `access_denied` back to the client.
 */
export function renderSignInPage(uid: string, screenHint: unknown): string {
  const signUp = screenHint === 'signup';
  const title = signUp ? 'Create your Quorvane account' : 'Sign in to Quorvane';
  const action = `/interaction/${encodeURIComponent(uid)}`;
  const buttons = FIXTURE_USERS.map(
    (user) => `
      <li>
        <button type="submit" name="user" value="${escapeHtml(user.key)}">
          <strong>${escapeHtml(user.name)}</strong>
          <span>${escapeHtml(user.description)} &middot; ${escapeHtml(user.email)}</span>
        </button>
      </li>`,
  ).join('');
  return `<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>${title}</title>
  <style>
    body { font-family: system-ui, sans-serif; background: #EDF7FD; color: #151E3F; margin: 0; }
    main { max-width: 28rem; margin: 3rem auto; padding: 1.5rem; background: #fff; border-radius: 0.75rem; }
    ul { list-style: none; padding: 0; display: grid; gap: 0.5rem; }
    button { width: 100%; text-align: left; padding: 0.75rem; border: 1px solid #88C7F1; border-radius: 0.5rem; background: #fff; cursor: pointer; }
    button span { display: block; font-size: 0.85rem; color: #555; }
    .cancel { margin-top: 1rem; border-color: #BF0000; color: #BF0000; text-align: center; }
  </style>
</head>
<body>
  <main>
    <h1>${title}</h1>
    <p>Local identity provider for development: choose who you are.</p>
    <form method="post" action="${action}/login">
      <ul>${buttons}
      </ul>
    </form>
    <form method="post" action="${action}/abort">
      <button class="cancel" type="submit">Cancel</button>
    </form>
  </main>
</body>
</html>`;
}

export function renderMessagePage(title: string, message: string): string {
  return `<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head>
<body><main><h1>${escapeHtml(title)}</h1><p>${escapeHtml(message)}</p></main></body>
</html>`;
}
