// The build bench's query in DuckDB, one thread, on a native table of the same records: the sum of
// the weights by region, sex and year with every total (GROUP BY CUBE). The records and the sums
// the program's build gives come from build_bench (records.csv, cells.csv in its data folder);
// the tables must agree before any time counts. Prints the median of five runs in milliseconds.
//
//   cd bench/duckdb && npm install && node build_duckdb.mjs [data folder]
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const dir = process.argv[2] ?? process.env.MARVIX_BENCH_DATA ?? join(tmpdir(), 'marvix_build_bench');
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const db = await instance.connect();
await db.run(`CREATE TABLE person AS SELECT * FROM read_csv('${join(dir, 'records.csv')}', header = true,
  columns = {'region': 'UTINYINT', 'sex': 'UTINYINT', 'year': 'UTINYINT', 'weight': 'DOUBLE'})`);
const count = (await (await db.runAndReadAll('SELECT count(*) FROM person')).getRows())[0][0];

const query = `SELECT coalesce(region, -1), coalesce(sex, -1), coalesce(year, -1), sum(weight)
  FROM person GROUP BY CUBE (region, sex, year)`;

// Agreement with the program's cells first.
const want = new Map();
for (const line of readFileSync(join(dir, 'cells.csv'), 'utf8').trim().split('\n').slice(1)) {
  const [r, s, y, v] = line.split(',');
  want.set(`${r},${s},${y}`, Number(v));
}
const rows = (await db.runAndReadAll(query)).getRows();
if (rows.length !== want.size) throw new Error(`${rows.length} groups, the program has ${want.size} cells`);
for (const [r, s, y, v] of rows) {
  const w = want.get(`${r},${s},${y}`);
  if (w === undefined || Math.abs(Number(v) - w) > 1e-6 * Math.max(1, w)) throw new Error(`cell ${r},${s},${y}: ${v} vs ${w}`);
}

// Wall and CPU time (the process's, user and system) of five runs; on a loaded machine the CPU
// time is the figure to set beside the build bench's CPU column.
async function median(sql) {
  const times = [];
  const cpu = [];
  for (let i = 0; i < 5; ++i) {
    const start = process.hrtime.bigint();
    const used = process.cpuUsage();
    await db.runAndReadAll(sql);
    const spent = process.cpuUsage(used);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    cpu.push((spent.user + spent.system) / 1e3);
  }
  times.sort((a, b) => a - b);
  cpu.sort((a, b) => a - b);
  return `median ${times[2].toFixed(1)} ms, CPU ${cpu[2].toFixed(1)} ms (runs: ${times.map((t) => t.toFixed(1)).join(' ')})`;
}
console.log(`DuckDB, 1 thread, ${count} records, ${rows.length} cells agree`);
console.log(`  every cell and total (GROUP BY CUBE): ${await median(query)}`);
// For reference: the member cells alone, without the totals the program also computes.
console.log(`  member cells only (GROUP BY):        ${await median('SELECT region, sex, year, sum(weight) FROM person GROUP BY region, sex, year')}`);
