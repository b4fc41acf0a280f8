select a, b from t union all select c, d from u;
select a from t minus select b from u order by 1;
select x from t intersect select y from u;
