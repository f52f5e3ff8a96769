/**
 * Draws, in place of whatever the root shows (the landing page drawn into
 * "index.html", whose buttons need the code that did not come), what went
 * wrong and a way on: reloading fetches the code again. Plain DOM with no
 * module of its own, since it serves exactly when the modules failed; the
 * landing page's script carries its text (landingPage.ts), so it must use
 * nothing from outside its own body.
 */
export function showStartFailure(root: HTMLElement, detail: string): void {
  if (root.dataset.startFailed !== undefined) return;
  root.dataset.startFailed = '';
  const box = document.createElement('div');
  box.setAttribute('role', 'alert');
  box.style.cssText =
    'box-sizing:border-box;max-width:560px;margin:48px auto;padding:24px;border:2px solid #EAB308;border-radius:6px;' +
    'background:#FEF9C3;color:#000;font:16px/1.5 system-ui,sans-serif;display:flex;flex-direction:column;gap:12px';
  const title = document.createElement('h1');
  title.style.cssText = 'margin:0;font-size:22px;font-weight:800';
  title.textContent = 'Quorvane could not start';
  const text = document.createElement('p');
  text.style.margin = '0';
  text.textContent =
    'Part of its code did not load, so its buttons cannot work. Reload to try again; if this keeps happening, install Quorvane again.';
  const reason = document.createElement('p');
  reason.style.cssText = 'margin:0;font-size:14px;color:#334155;overflow-wrap:anywhere';
  reason.textContent = detail;
  const reload = document.createElement('button');
  reload.type = 'button';
  reload.textContent = 'Reload';
  reload.style.cssText =
    'align-self:flex-start;padding:8px 20px;border:0;border-radius:6px;background:#1D4ED8;color:#fff;font:inherit;font-weight:700;cursor:pointer';
  reload.addEventListener('click', () => window.location.reload());
  box.append(title, text, reason, reload);
  root.replaceChildren(box);
  reload.focus();
}
