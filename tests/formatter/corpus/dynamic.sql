begin
  execute immediate 'delete from t where id = :1' using in v_id;
  execute immediate 'select count(*) from t' into v_count;
  if c_emp%found and c_emp%isopen then
    null;
  end if;
  x := c_emp%rowcount;
end;
