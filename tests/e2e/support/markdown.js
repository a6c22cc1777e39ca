// Markdown reading for the document tests: sections, fenced blocks, shell steps and expected-output patterns.
'use strict';
// What the tests of the README and of docs/ read from a Markdown document: its sections, its fenced
// blocks with the line written above each, and the text a block says a command prints, where "..."
// alone on a line stands for any lines and inside a line for any text.

// The text of a "## <title>" section, up to the next "## " heading.
function section(markdown, title) {
  const parts = markdown.split(new RegExp(`^## ${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\n`, 'm'));
  if (parts.length < 2) throw new Error(`no section "## ${title}"`);
  return parts[1].split(/^## /m)[0];
}

// Every fenced block in order: its language, its text, the last non-blank line above it and whether
// only blank lines separate it from the block before.
function fencedBlocks(markdown) {
  const blocks = [];
  const fence = /^```(\w*)\n([\s\S]*?)^```\n/gm;
  let previousEnd = 0;
  for (const match of markdown.matchAll(fence)) {
    const before = markdown.slice(previousEnd, match.index);
    const lines = before.split('\n').filter((line) => line.trim() !== '');
    blocks.push({
      lang: match[1],
      body: match[2],
      lineAbove: lines.length > 0 ? lines[lines.length - 1] : '',
      adjoinsPrevious: blocks.length > 0 && before.trim() === '',
      line: markdown.slice(0, match.index).split('\n').length,
    });
    previousEnd = match.index + match[0].length;
  }
  return blocks;
}

// The `sh` blocks of a text, each with the `text` block right under it as what it prints (or null).
function shellSteps(text) {
  const blocks = fencedBlocks(text);
  const steps = [];
  blocks.forEach((block, index) => {
    if (block.lang !== 'sh') return;
    const next = blocks[index + 1];
    const followed = next !== undefined && next.lang === 'text' && next.adjoinsPrevious;
    steps.push({ script: block.body, expected: followed ? next.body : null });
  });
  return steps;
}

function outputPattern(expected) {
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const lines = expected.split('\n').slice(0, -1);
  const source = lines.map((line) => (line === '...' ? '(?:.*\\n)*?' : escape(line).replaceAll('\\.\\.\\.', '.*') + '\\n'));
  return new RegExp('^' + source.join('') + '$');
}

module.exports = { section, fencedBlocks, shellSteps, outputPattern };
