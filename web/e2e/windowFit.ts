import type { Locator, Page } from 'playwright-core';

// What the window's size must not cost a screen: every control lies within
// the window's width and, in the workspace, within its tile's sides (a control
// reached only by scrolling a tile sideways leaves behind what it acts on),
// nothing a control or a word needs is clipped by a box that cannot scroll to
// it, no control is drawn over a picture, and no word runs out of its box.

const CONTROLS = 'a[href], button, input, select, textarea, [role="button"], [role="tab"], [role="menuitem"], [role="checkbox"], [role="switch"], [tabindex]:not([tabindex="-1"])';

/** The faults of the screen as it stands, scrolled to its top; an empty list passes. */
export async function windowFitFaults(page: Page): Promise<string[]> {
  await page.evaluate(() => window.scrollTo(0, 0));
  return page.evaluate((selector) => {
    const faults: string[] = [];
    const windowWidth = document.documentElement.clientWidth;
    const describe = (element: Element) =>
      `${element.tagName.toLowerCase()} "${(element.getAttribute('aria-label') ?? element.textContent ?? '').replace(/[\uE000-\uF8FF]/gu, '').replace(/\s+/g, ' ').trim().slice(0, 40)}"`;
    const shown = (element: Element) => {
      const box = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      // Visually hidden helpers (a native select behind a custom one) are one pixel or less.
      return box.width > 1 && box.height > 1 && style.visibility !== 'hidden' && element.closest('[inert], [aria-hidden="true"]') === null;
    };
    const scrolls = (value: string) => value === 'auto' || value === 'scroll';
    /**
     * The first box around `element` that hides the part of `box` beyond its
     * sides and cannot scroll to it. A box that scrolls brings what it holds
     * into view along its own axis, so boxes further out are not asked again
     * along that axis.
     */
    const clippedBy = (element: Element, box: DOMRect): Element | null => {
      let askX = true;
      let askY = true;
      for (let around = element.parentElement; around !== null && around !== document.body && (askX || askY); around = around.parentElement) {
        const style = getComputedStyle(around);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const edge = around.getBoundingClientRect();
        const outX = box.left < edge.left - 1 || box.right > edge.right + 1;
        const outY = box.top < edge.top - 1 || box.bottom > edge.bottom + 1;
        if ((askX && outX && !scrolls(style.overflowX)) || (askY && outY && !scrolls(style.overflowY))) return around;
        // Nor can a box scroll back beyond its start (content centred in it that grew past its top or left side).
        const beforeStart = (askX && box.left < edge.left - around.scrollLeft - 1) || (askY && box.top < edge.top - around.scrollTop - 1);
        if (beforeStart) return around;
        if (scrolls(style.overflowX)) askX = false;
        if (scrolls(style.overflowY)) askY = false;
      }
      return null;
    };
    /** Where a picture's own pixels are drawn: a picture fitted into its box leaves empty bands beside or above it. */
    const drawnPart = (picture: HTMLImageElement) => {
      const box = picture.getBoundingClientRect();
      if (getComputedStyle(picture).objectFit !== 'contain' || picture.naturalWidth === 0 || picture.naturalHeight === 0) return box;
      const scale = Math.min(box.width / picture.naturalWidth, box.height / picture.naturalHeight);
      const [width, height] = [picture.naturalWidth * scale, picture.naturalHeight * scale];
      return new DOMRect(box.left + (box.width - width) / 2, box.top + (box.height - height) / 2, width, height);
    };
    const where = (box: DOMRect) => `at x ${Math.round(box.left)}..${Math.round(box.right)}, y ${Math.round(box.top)}..${Math.round(box.bottom)}`;

    for (const control of document.querySelectorAll(selector)) {
      if (!shown(control)) continue;
      const box = control.getBoundingClientRect();
      if (box.left < -1 || box.right > windowWidth + 1) {
        faults.push(`${describe(control)} lies outside the window's ${windowWidth} px width, ${where(box)}`);
        continue;
      }
      const tile = control.closest('[id^="tile-layout-"][id$="-component-renderer"]');
      if (tile !== null && control !== tile) {
        const sides = tile.getBoundingClientRect();
        if (box.left < sides.left - 1 || box.right > sides.right + 1) {
          faults.push(`${describe(control)} lies outside its tile "${tile.getAttribute('aria-label') ?? ''}" (x ${Math.round(sides.left)}..${Math.round(sides.right)}), ${where(box)}`);
          continue;
        }
      }
      const clip = clippedBy(control, box);
      if (clip !== null) faults.push(`${describe(control)} is cut off by ${describe(clip).slice(0, 30)}, ${where(box)}`);
      // A button that scrolls its own words sideways (a chosen option longer than its field) shows only part of them.
      if (control.tagName === 'BUTTON' && control.scrollWidth > control.clientWidth + 1) {
        faults.push(`the words of ${describe(control)} are cut off inside it (${control.scrollWidth} px in ${control.clientWidth} px)`);
      }
      // A control drawn over a picture hides what the picture shows.
      for (const picture of document.querySelectorAll('img')) {
        if (!shown(picture) || control.contains(picture) || picture.contains(control)) continue;
        const art = drawnPart(picture);
        const overlap = Math.min(box.right, art.right) - Math.max(box.left, art.left) > 2 && Math.min(box.bottom, art.bottom) - Math.max(box.top, art.top) > 2;
        if (overlap) faults.push(`${describe(control)} covers the picture "${picture.alt}", ${where(box)}`);
      }
    }

    // Words: a text longer than its box runs out of it, or is clipped.
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const seen = new Set<Element>();
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const holder = node.parentElement;
      if (holder === null || seen.has(holder) || (node.textContent ?? '').trim() === '' || !shown(holder)) continue;
      seen.add(holder);
      const style = getComputedStyle(holder);
      // A one-line label that ends in an ellipsis shows that it goes on; SVG text is drawn, not laid out.
      if (style.textOverflow === 'ellipsis' || holder.closest('svg') !== null) continue;
      if (holder.scrollWidth > holder.clientWidth + 1 && style.overflowX === 'visible' && style.display !== 'inline') {
        faults.push(`the words of ${describe(holder)} run out of their box (${holder.scrollWidth} px in ${holder.clientWidth} px)`);
        continue;
      }
      const range = document.createRange();
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      if (box.width < 1 || box.height < 1) continue;
      const clip = clippedBy(holder, box);
      if (clip !== null && clip.closest('[role="table"], table') === null) faults.push(`the words of ${describe(holder)} are cut off by ${describe(clip).slice(0, 30)}, ${where(box)}`);
    }

    // Charts: a chart in a tile fits the tile's body, so nothing it draws needs
    // the body scrolled; the labels of a chart's axes do not run into each
    // other, turned as they are (compared as turned rectangles, not as the
    // upright boxes around them).
    for (const chart of document.querySelectorAll('.recharts-wrapper')) {
      if (!shown(chart)) continue;
      const body = chart.closest('[id^="tile-layout-"][id$="-component-renderer"]');
      if (body !== null) {
        const box = chart.getBoundingClientRect();
        if (box.height > body.clientHeight + 1 || box.width > body.clientWidth + 1) {
          faults.push(`the chart in tile "${body.getAttribute('aria-label') ?? ''}" is ${Math.round(box.width)} x ${Math.round(box.height)} px in a body of ${body.clientWidth} x ${body.clientHeight} px`);
        }
      }
      type Point = { x: number; y: number };
      const corners = (label: SVGGraphicsElement): Point[] | null => {
        const matrix = label.getScreenCTM();
        const { x, y: lineTop, width, height: lineHeight } = label.getBBox();
        if (matrix === null || width < 1 || lineHeight < 1) return null;
        // The line box holds the font's blank above capitals and below the line: the glyphs take about its middle three fifths.
        const [y, height] = [lineTop + lineHeight * 0.2, lineHeight * 0.6];
        return [[x, y], [x + width, y], [x + width, y + height], [x, y + height]].map(([px, py]) => ({
          x: matrix.a * px! + matrix.c * py! + matrix.e,
          y: matrix.b * px! + matrix.d * py! + matrix.f,
        }));
      };
      // Two convex shapes overlap unless some side of either separates them (by more than a rounding's worth).
      const overlap = (a: Point[], b: Point[]) => {
        for (const shape of [a, b]) {
          for (let i = 0; i < shape.length; i++) {
            const [p, q] = [shape[i]!, shape[(i + 1) % shape.length]!];
            const axis = { x: q.y - p.y, y: p.x - q.x };
            const length = Math.hypot(axis.x, axis.y);
            if (length === 0) continue;
            const project = (points: Point[]) => points.map((point) => (point.x * axis.x + point.y * axis.y) / length);
            const [ra, rb] = [project(a), project(b)];
            if (Math.max(...ra) <= Math.min(...rb) + 0.5 || Math.max(...rb) <= Math.min(...ra) + 0.5) return false;
          }
        }
        return true;
      };
      // One axis's labels are drawn together, in a layer of their own above the plot.
      for (const axis of chart.querySelectorAll('.recharts-cartesian-axis-tick-labels')) {
        // A label's glyphs, without the blank its font keeps above capitals and below the line.
        const labels = [...axis.querySelectorAll<SVGTextElement>('.recharts-cartesian-axis-tick-value')]
          .filter((label) => (label.textContent ?? '').trim() !== '')
          .map((label) => ({ text: (label.textContent ?? '').trim(), shape: corners(label) }));
        for (let i = 1; i < labels.length; i++) {
          const [before, after] = [labels[i - 1]!, labels[i]!];
          if (before.shape && after.shape && overlap(before.shape, after.shape)) {
            faults.push(`the axis labels "${before.text}" and "${after.text}" of a chart overlap`);
          }
        }
      }
    }
    return faults;
  }, CONTROLS);
}

/** Where an open popup lies beyond the window, in words; null when it lies within. */
export async function popupOutsideWindow(popup: Locator): Promise<string | null> {
  return popup.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const { clientWidth, clientHeight } = document.documentElement;
    const inside = box.left >= -1 && box.top >= -1 && box.right <= clientWidth + 1 && box.bottom <= clientHeight + 1;
    return inside ? null : `x ${Math.round(box.left)}..${Math.round(box.right)}, y ${Math.round(box.top)}..${Math.round(box.bottom)} in a window of ${clientWidth} x ${clientHeight}`;
  });
}
