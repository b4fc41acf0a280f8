declare
  counter number(10, 2) := 0;
  name varchar2(30) default 'none';
  limit_value constant integer := 10;
  not_found exception;
  pragma exception_init(not_found, -20001);
  cursor c_emp(p_dept in number) is select id, name from emp where dept = p_dept;
  type t_ids is table of number index by binary_integer;
  type c_ref is ref cursor return emp%rowtype;
  v_emp emp%rowtype;
begin
  counter := counter + 1;
  name := upper(name) || '!';
  open c_emp(10);
  fetch c_emp into v_emp;
  close c_emp;
  commit;
exception
  when no_data_found or too_many_rows then
    rollback;
  when others then
    raise;
end;
