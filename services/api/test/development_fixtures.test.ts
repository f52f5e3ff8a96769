import { expect, it } from 'vitest';
import { FIXTURE_USERS } from '@quorvane/identity-service';
import { startApiServer } from '../src';
import { seedDevelopmentFixtures } from '../src/dev_fixtures';

it("links every user the local identity provider signs in as to a user record, once", async () => {
  const settings = {
    host: '127.0.0.1',
    port: 0,
    databasePath: ':memory:',
    auth: { jwksUrl: 'http://127.0.0.1:9/keys', issuer: 'http://localhost:9/', audience: 'https://localhost' },
    testMode: false,
    allowedOrigins: [],
    seedDevelopmentFixtures: true,
  };
  const server = await startApiServer(settings);
  try {
    // A restart over the same file finds users and adds none.
    seedDevelopmentFixtures(server.store);
    for (const user of FIXTURE_USERS) {
      expect(server.store.usersBySubject(user.sub), user.key).toHaveLength(1);
    }
    const [owner] = server.store.usersBySubject(FIXTURE_USERS.find((user) => user.key === 'clinic-owner')!.sub);
    const [clinician] = server.store.usersBySubject(FIXTURE_USERS.find((user) => user.key === 'clinician')!.sub);
    const [clinic] = server.store.clinicsOwnedBy(owner.uid);
    expect(clinic.clinicians).toEqual([clinician.uid]);
  } finally {
    await server.close();
  }
});
