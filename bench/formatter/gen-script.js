// Writes a script of N statements (a repeating mix of SELECT, INSERT, UPDATE and DELETE) that
// all three formatters accept: node gen-script.js N > file.sql
'use strict';
const n = parseInt(process.argv[2], 10);
const out = [];
for (let i = 0; i < n; i++) {
  switch (i % 4) {
  case 0:
    out.push(`select o.id, o.customer, nvl(o.total, 0) total, count(l.id) lines\n` +
             `from orders o, order_lines l\n` +
             `where o.id = l.order_id and (o.status = 'open' or o.total > ${i})\n` +
             `and o.region in (1, 2, 3)\n` +
             `group by o.id, o.customer, o.total\n` +
             `order by o.total desc, o.id;`);
    break;
  case 1:
    out.push(`insert into order_lines (id, order_id, item, amount) values (${i}, ${i % 97}, 'item ${i}', ${i}.5);`);
    break;
  case 2:
    out.push(`update orders set total = total + ${i % 13}, note = 'changed' where id = ${i} and note is not null;`);
    break;
  default:
    out.push(`delete from order_lines where order_id between ${i} and ${i + 10};`);
  }
}
process.stdout.write(out.join('\n') + '\n');
