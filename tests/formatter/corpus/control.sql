declare
  i integer;
begin
  if i is null then
    i := 0;
  elsif i between 1 and 5 then
    i := i * 2;
  else
    i := -i;
  end if;
  while i < 100 loop
    i := i + 1;
    exit when i > 50;
  end loop;
  for r in c_emp loop
    dbms_output.put_line(r.name);
  end loop;
  for k in reverse 1..10 loop
    goto done;
  end loop;
  loop
    exit;
  end loop;
  return;
end;
