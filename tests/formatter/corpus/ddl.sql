create table orders (id number(10) not null, customer varchar2(40), total number(12, 2) default 0, constraint orders_pk primary key (id), constraint orders_fk foreign key (customer) references customers (name), constraint total_ck check (total >= 0));
create unique index orders_ix on orders (customer asc, total desc);
create or replace view big_orders (id, total) as select id, total from orders where total > 1000;
alter table orders add constraint orders_uk unique (customer);
comment on table orders is 'Customer orders';
comment on column orders.total is 'Sum of the lines';
create sequence order_seq start with 1 minvalue 1 maxvalue 999999 increment by 1 cache 20;
