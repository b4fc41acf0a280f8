create or replace function total_for(p_customer in varchar2, p_limit in out nocopy number, p_flag boolean default true) return number is
  v_total number;
begin
  select sum(total) into v_total from orders where customer = p_customer;
  return nvl(v_total, 0);
end total_for;
