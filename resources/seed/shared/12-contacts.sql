-- table: 通讯录
CREATE TABLE 通讯录 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Corp TEXT, Tit TEXT, Phone TEXT, Fax TEXT,
                     ICQ TEXT, Mob TEXT, EMail TEXT, Addr TEXT, PC TEXT, HPhone TEXT, Mem TEXT, WORD TEXT,
                     DAT DATETIME);
CREATE INDEX 通讯录_DAT ON 通讯录(DAT);
