create or replace trigger orders_audit before insert or update of total on orders for each row
declare
  v_now date;
begin
  v_now := sysdate;
  insert into audit_log (id, changed) values (1, v_now);
end orders_audit;
