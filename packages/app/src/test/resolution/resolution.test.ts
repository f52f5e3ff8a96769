import { expect, it } from 'vitest';
import { platformLabel } from './platformLabel';

// Type-checked too: with the shared file, TypeScript would see the type 'shared'.
const resolvedByTypeScript: 'web' = platformLabel;

it('takes the ".web" rendering beside a shared entry', () => {
  expect(platformLabel).toBe('web');
  expect(resolvedByTypeScript).toBe('web');
});
