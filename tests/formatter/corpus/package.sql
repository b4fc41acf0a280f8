create or replace package body billing is
  g_rate number := 0.2;
  procedure reset;
  function rate return number;
  procedure charge(p_id in number, p_amount out number) is
  begin
    p_amount := g_rate * p_id;
    update accounts set balance = balance - p_amount where id = p_id;
  end charge;
begin
  g_rate := 0.25;
end billing;
/
