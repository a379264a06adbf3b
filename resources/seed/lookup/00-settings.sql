-- table: 参数
-- Settings rows of the look-up window (its inputs, the last train look-up, its placement).
CREATE TABLE 参数 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Var TEXT, Con TEXT);
CREATE INDEX 参数_Var ON 参数(Var);
