-- table: 参数
-- Settings rows; the column layouts of the list tables ship with the file.
CREATE TABLE 参数 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Var TEXT, Con TEXT);
CREATE INDEX 参数_Var ON 参数(Var);
INSERT INTO 参数(Var, Con) VALUES ('工作记录', 'SD,开始时间,√;ED,截止时间,√;Sta,状态,√;Rem,提醒,√;Con,工作内容,√;Mem,备注,√;');
INSERT INTO 参数(Var, Con) VALUES ('定时器', 'Tit,提醒标题,√;nTim,下次提醒时间,√;sTim,首次提醒时间,√;Cyc,周期提醒,√;cTim,周期,√;cUnit,单位,√;Meth,提醒方式,√;Mem,备注,√;');
INSERT INTO 参数(Var, Con) VALUES ('通讯录', 'Name,姓名,√;Corp,单位,√;Tit,职务,√;Phone,电话,√;Mob,手机,√;HPhone,家庭电话,;Fax,传真,;EMail,电子邮件,√;ICQ,QQ号码,;Addr,地址,√;PC,邮编,;Mem,备注,√;');
INSERT INTO 参数(Var, Con) VALUES ('便笺', 'Tit,主题,√;Con,内容,√;MTime,修改时间,√;');
