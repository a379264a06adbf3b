-- table: 快递
-- Parcel carriers and their tracking pages, listed on the look-up window's carrier tab.
CREATE TABLE 快递 (ID INTEGER PRIMARY KEY AUTOINCREMENT, Com TEXT, Url TEXT);
INSERT INTO 快递(Com, Url) VALUES ('顺丰速运', 'https://www.sf-express.com/chn/sc/waybill/list');
INSERT INTO 快递(Com, Url) VALUES ('中国邮政EMS', 'https://www.ems.com.cn/queryList');
INSERT INTO 快递(Com, Url) VALUES ('中国邮政包裹', 'https://yjcx.ems.com.cn/');
INSERT INTO 快递(Com, Url) VALUES ('圆通速递', 'https://www.yto.net.cn/');
INSERT INTO 快递(Com, Url) VALUES ('申通快递', 'https://www.sto.cn/');
INSERT INTO 快递(Com, Url) VALUES ('中通快递', 'https://www.zto.com/');
INSERT INTO 快递(Com, Url) VALUES ('韵达快递', 'https://www.yundaex.com/');
INSERT INTO 快递(Com, Url) VALUES ('京东物流', 'https://www.jdl.com/');
INSERT INTO 快递(Com, Url) VALUES ('德邦快递', 'https://www.deppon.com/');
INSERT INTO 快递(Com, Url) VALUES ('极兔速递', 'https://www.jtexpress.com.cn/');
INSERT INTO 快递(Com, Url) VALUES ('宅急送', 'https://www.zjs.com.cn/');
INSERT INTO 快递(Com, Url) VALUES ('天天快递', 'https://www.ttkdex.com/');
