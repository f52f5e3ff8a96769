/**
 * Large inputs at the API stand-in: how long a request that carries one holds
 * the server, and how long a small request sent just after it waits.
 *
 *   npx tsx bench/api/large_inputs.ts
 */
import { pathToFileURL } from 'node:url';
import { authScopes, procedureCatalogue, type ProcedurePath } from '@quorvane/trpc-client';
import { IDS, startTestApi, SUBJECTS, WORLD, zonesGroup } from '@quorvane/api-service';

export interface LargeInputFigures {
  case: string;
  blocks: number;
  status: number;
  /** Median time to the large request's answer. */
  answerMs: number;
  /** Median time to the answer of a small request sent 1 ms after the large one. */
  followerMs: number;
}

const uuid = (n: number) => `74000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

/** A balanced equation of `2^levels - 1` blocks. */
function equation(levels: number, ids: { next: number }): unknown {
  if (levels === 0) return { type: 'scalar', id: uuid(ids.next++), value: 1 };
  return { operator: '+', id: uuid(ids.next++), left: equation(levels - 1, ids), right: equation(levels - 1, ids) };
}

function groupOf(zones: number, levels: number, n: number) {
  const base = zonesGroup({ clinic_id: IDS.clinic }, uuid(900_000 + n));
  const ids = { next: 1 };
  const zone_definitions = Array.from({ length: zones }, (_, k) => ({ ...base.zone_definitions[0], zone_id: uuid(800_000 + k), zone_equation: equation(levels, ids) }));
  return { ...base, zone_definitions };
}

async function send(url: string, path: ProcedurePath, input: unknown, token: string): Promise<{ status: number; ms: number }> {
  const started = performance.now();
  const query = procedureCatalogue[path].kind === 'query';
  const response = await fetch(query ? `${url}/${path}?input=${encodeURIComponent(JSON.stringify(input))}` : `${url}/${path}`, {
    method: query ? 'GET' : 'POST',
    headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
    ...(!query && { body: JSON.stringify(input) }),
  });
  await response.arrayBuffer();
  return { status: response.status, ms: performance.now() - started };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

export async function runLargeInputBenchmark(rounds = 5): Promise<LargeInputFigures[]> {
  const api = await startTestApi();
  try {
    await api.seed(WORLD);
    const scope = authScopes.join(' ');
    const tokens = {
      owner: await api.mint({ sub: SUBJECTS.owner, scope }),
      outsider: await api.mint({ sub: SUBJECTS.outsider, scope }),
      clinician: await api.mint({ sub: SUBJECTS.clinician, scope }),
    };
    const cases: [string, keyof typeof tokens, number, number][] = [
      ['the largest group taken (4 zones of 255 blocks)', 'owner', 4, 8],
      ['8,191 blocks from a user of another clinic', 'outsider', 1, 13],
      ['8,191 blocks from the clinic owner', 'owner', 1, 13],
    ];
    const figures: LargeInputFigures[] = [];
    for (const [name, who, zones, levels] of cases) {
      const answers: number[] = [];
      const followers: number[] = [];
      let status = 0;
      for (let round = 0; round < rounds; round++) {
        const large = send(api.trpcUrl, 'zones.save', groupOf(zones, levels, round), tokens[who]);
        await new Promise((resolve) => setTimeout(resolve, 1));
        const follower = send(api.trpcUrl, 'zones.list', { type: 'CLINIC', clinic_id: IDS.clinic, include_global: false }, tokens.clinician);
        const [answer, small] = await Promise.all([large, follower]);
        status = answer.status;
        answers.push(answer.ms);
        followers.push(small.ms);
      }
      figures.push({ case: name, blocks: zones * (2 ** levels - 1), status, answerMs: median(answers), followerMs: median(followers) });
    }
    return figures;
  } finally {
    await api.close();
  }
}

export function formatFigures(figures: LargeInputFigures[]): string {
  return figures
    .map((f) => `  ${f.case}: ${f.blocks} blocks, answered ${f.status} in ${f.answerMs.toFixed(1)} ms; a clinician's list sent after it: ${f.followerMs.toFixed(1)} ms`)
    .join('\n');
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  void runLargeInputBenchmark().then((figures) => console.log(`Large inputs at the API (medians of 5)\n${formatFigures(figures)}`));
}
