insert into orders (id, customer, total) values (1, 'ACME', 10.5);
insert into archive select * from orders where total > 100;
update orders o set total = total * 1.1, note = 'raised' where o.id = 5;
update orders set (a, b) = (select x, y from src where src.id = orders.id);
delete from orders where created < sysdate - 30 returning id into v_old_id;
