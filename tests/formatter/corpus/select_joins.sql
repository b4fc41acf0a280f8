select e.name, d.name dept, count(*) total
from emp e, dept d, (select id, max(sal) top from emp group by id) m
where e.dept_id = d.id and e.id = m.id(+) and (e.sal > 1000 or e.comm is not null)
group by e.name, d.name having count(*) > 1
order by e.name, 2 desc;
