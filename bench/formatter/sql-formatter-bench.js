// Formats one file in-process with the npm package sql-formatter (language "plsql") ROUNDS
// times, prints the median time in milliseconds and writes the formatted text to OUTPUT:
//   node sql-formatter-bench.js file rounds [output]
'use strict';
const fs = require('fs');
const { format } = require('sql-formatter');
const text = fs.readFileSync(process.argv[2], 'utf8');
const rounds = parseInt(process.argv[3] || '5', 10);
format(text.slice(0, 2000), { language: 'plsql' }); // warm-up
const times = [];
let formatted = '';
for (let i = 0; i < rounds; i++) {
  const start = process.hrtime.bigint();
  formatted = format(text, { language: 'plsql', tabWidth: 3, keywordCase: 'upper' });
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
if (process.argv[4]) {
  fs.writeFileSync(process.argv[4], formatted);
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(2));
