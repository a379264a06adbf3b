-- table: 查询结果
-- Cache of train and vehicle look-ups: one row per kind and query.
CREATE TABLE 查询结果 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Cls TEXT, Key TEXT, Dat TEXT, Res TEXT);
CREATE UNIQUE INDEX 查询结果_ClsKey ON 查询结果(Cls, Key);
