// Puts the web page together after the link: the folder's index.html (with its Content-Security-Policy), its
// style sheet, manifest and service worker (whose cache is named after this build's files), and the whole page
// in one file, the module inside it, which works opened from the disk.
// usage: node assemble.js SOURCE_DIR WEB_DIR SINGLE_JS SINGLE_HTML
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [source_dir, web_dir, single_js, single_html] = process.argv.slice(2);
if (!single_html) {
  console.error('usage: node assemble.js SOURCE_DIR WEB_DIR SINGLE_JS SINGLE_HTML');
  process.exit(2);
}
const read = name => fs.readFileSync(path.join(source_dir, name), 'utf8');
const template = read('index.html');
const style = read('page.css');
const icons = [32, 180, 192, 512].map(size => `icon-${size}.png`);

// Directives the page needs, and nothing more: its own scripts and the module's compilation, its style sheet,
// its icons, the module's file, the manifest and the service worker.
const shared_policy = "default-src 'none'; base-uri 'none'; form-action 'none'";

function fill(values) {
  return template.replace(/@TQ_(\w+)@/g, (match, name) => {
    if (!(name in values)) throw new Error(`index.html: no value for ${match}`);
    return values[name];
  });
}

function write_if_changed(file, text) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) return;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

// The folder.
const folder_page = fill({
  CSP: `${shared_policy}; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; ` +
       "connect-src 'self'; manifest-src 'self'; worker-src 'self'",
  HEAD: ['<link rel="stylesheet" href="page.css">', '<link rel="icon" type="image/png" sizes="32x32" href="icon-32.png">',
         '<link rel="apple-touch-icon" href="icon-180.png">', '<link rel="manifest" href="manifest.webmanifest">'].join('\n'),
  SCRIPT: '<script src="torval-quine.js"></script>',
});
write_if_changed(path.join(web_dir, 'index.html'), folder_page);
write_if_changed(path.join(web_dir, 'page.css'), style);
write_if_changed(path.join(web_dir, 'manifest.webmanifest'), read('manifest.webmanifest'));
const cached = ['index.html', 'page.css', 'torval-quine.js', 'torval-quine.wasm', 'manifest.webmanifest', ...icons];
const version = crypto.createHash('sha256');
for (const name of cached) version.update(fs.readFileSync(path.join(web_dir, name)));
write_if_changed(path.join(web_dir, 'service-worker.js'),
                 read('service-worker.js').replace('@TQ_VERSION@', version.digest('hex').slice(0, 16))
                                          .replace('@TQ_FILES@', JSON.stringify(['./', ...cached])));

// The one file: style and script inline, allowed by their hashes; the icon as a data address.
const script = fs.readFileSync(single_js, 'utf8');
if (/<\/script/i.test(script) || /<\/style/i.test(style)) throw new Error('an inline text would end its element');
const hash = text => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const icon = fs.readFileSync(path.join(web_dir, 'icon-32.png')).toString('base64');
write_if_changed(single_html, fill({
  CSP: `${shared_policy}; script-src ${hash(script)} 'wasm-unsafe-eval'; style-src ${hash(style)}; img-src data:`,
  HEAD: `<style>${style}</style>\n<link rel="icon" type="image/png" sizes="32x32" href="data:image/png;base64,${icon}">`,
  SCRIPT: `<script>${script}</script>`,
}));
