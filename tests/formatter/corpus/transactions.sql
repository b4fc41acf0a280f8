savepoint before_load;
lock table orders, lines in share row exclusive mode nowait;
set transaction read only;
rollback work to savepoint before_load;
rollback to before_load;
commit;
