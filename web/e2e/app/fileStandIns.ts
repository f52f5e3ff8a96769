import { beforeAll } from 'vitest';
import { startFileServices } from './harness.ts';

// Every test file signs in against an identity provider, an API server and an
// inference service of its own, on ports of their own, seeded afresh.
beforeAll(startFileServices, 60_000);
