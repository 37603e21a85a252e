// The data-file bench's cross-tabulation in DuckDB, on one thread and then on all, reading the same
// fixed-length file (person.txt of datafile_bench: 41 characters and LF per record) as one text
// column cut with substr: the count of the records and the sum of their weights by region, sex and
// year with every total (GROUP BY CUBE). The sums the program's build must give come from datafile_bench
// (cells.csv in its data folder); the tables must agree before any time counts. Prints the median
// of five runs in milliseconds for each thread count (1, then the machine's cores).
//
//   cd bench/duckdb && npm install && node datafile_duckdb.mjs [data folder]
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';

const dir = process.argv[2] ?? join(process.env.MARVIX_BENCH_DATA ?? join(tmpdir(), 'marvix_build_bench'), 'datafile');
const file = join(dir, 'person.txt');

// One column per line: no delimiter, quote or escape character occurs in the file.
const lines = `read_csv('${file}', header = false, delim = '\\x01', quote = '', escape = '',
  columns = {'line': 'VARCHAR'}, auto_detect = false)`;
const query = `SELECT substr(line, 11, 2) AS region, substr(line, 13, 1) AS sex, substr(line, 17, 4) AS year,
    count(*), sum(CAST(substr(line, 21, 5) AS INTEGER))
  FROM ${lines} GROUP BY CUBE (region, sex, year)`;

const want = new Map();
for (const line of readFileSync(join(dir, 'cells.csv'), 'utf8').trim().split('\n').slice(1)) {
  const [r, s, y, c, w] = line.split(',');
  want.set(`${r},${s},${y}`, [Number(c), Number(w)]);
}
for (const threads of [1, availableParallelism()]) {
  const instance = await DuckDBInstance.create(':memory:', { threads: String(threads) });
  const db = await instance.connect();
  const rows = (await db.runAndReadAll(query)).getRows();
  if (rows.length !== want.size) throw new Error(`${rows.length} groups, the program has ${want.size} cells`);
  for (const [r, s, y, c, w] of rows) {
    const key = `${r ?? ''},${s ?? ''},${y ?? ''}`;
    const cell = want.get(key);
    if (cell === undefined || Number(c) !== cell[0] || Number(w) !== cell[1]) {
      throw new Error(`cell ${key}: ${c}, ${w} vs ${cell}`);
    }
  }
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const start = process.hrtime.bigint();
    await db.runAndReadAll(query);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  console.log(`DuckDB, ${threads} thread(s), ${file}: ${rows.length} cells agree`);
  console.log(`  count and weight sum by region x sex x year, every total (GROUP BY CUBE): median ${times[2].toFixed(1)} ms` +
    ` (runs: ${times.map((t) => t.toFixed(1)).join(' ')})`);
}
