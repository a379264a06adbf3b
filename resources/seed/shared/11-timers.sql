-- table: 定时器
CREATE TABLE 定时器 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Tit TEXT, sTim DATETIME, nTim DATETIME,
                     Cyc BOOLEAN DEFAULT 0, cTim INTEGER DEFAULT 0, cUnit TEXT DEFAULT '天',
                     Meth TEXT DEFAULT '声音&窗口', Mem TEXT);
CREATE INDEX 定时器_nTim ON 定时器(nTim);
