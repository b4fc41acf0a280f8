select -a + b * c / d - e, 'a' || 'b' || c, to_char(sysdate, 'YYYY'), count(distinct x), sum(all y), user
from dual where (a = 1 or b <> 2) and c >= 3 and d != 4 and e <= 5;
