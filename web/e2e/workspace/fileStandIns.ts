import { beforeAll } from 'vitest';
import { startFileServices } from './harness.ts';

// Every test file has an identity provider and an API server of its own, on
// ports of their own, seeded afresh: the files run side by side.
beforeAll(startFileServices, 60_000);
