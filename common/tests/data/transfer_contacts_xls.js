// Makes transfer_contacts.xls (BIFF8) with the npm package "xlsx" 0.18.5:
//   npm install xlsx@0.18.5 && node transfer_contacts_xls.js
// Sheet3 carries filler rows so the workbook stream is not kept in the
// compound file's mini stream, which libfreexl refuses in this writer's form.
const XLSX = require('xlsx');
const wb = XLSX.utils.book_new();
const s1 = XLSX.utils.aoa_to_sheet([
  ['姓名', '单位', '手机', '生日'],
  ['张三', '东方公司', '13800138000', new Date(Date.UTC(2009, 9, 1, 8, 30, 0))],
  ['李四', '西城商行', 13912345678, 42],
]);
XLSX.utils.book_append_sheet(wb, s1, '名单');
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['空']]), '第二页');
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['x', 1.5]].concat(Array.from({length: 300}, (_, i) => ['填充' + i, i]))), 'Sheet3');
XLSX.writeFile(wb, 'transfer_contacts.xls', {bookType: 'biff8'});
