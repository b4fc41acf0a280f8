select distinct a, nvl(b, 0) as b0 from t
where a in (select a from u where u.flag = 'Y')
  and not exists (select 1 from v where v.a = t.a)
  and c = any (select c from w)
  and d between 1 and 10 and e like 'x%' escape '\' and f not in (1, 2, 3)
for update of a nowait;
select a from t start with p is null connect by prior_id = id;
