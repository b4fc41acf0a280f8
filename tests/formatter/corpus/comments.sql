-- leading comment
/* block before the statement */
select a, -- first column
       b /* inline */, c
  from t -- the table
  /* own line
     block */
 where a = 1; -- after the terminator
-- trailing comment
