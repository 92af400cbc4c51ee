" Editor settings
set number relativenumber
set tabstop=4 shiftwidth=4 expandtab
let g:mapleader = ","
let s:count = 10
nnoremap <Leader>w :w<CR>
function! s:Trim() abort
  let l:save = winsaveview()
  %s/\s\+$//e
  call winrestview(l:save) " back where we were
endfunction
autocmd BufWritePre *.py call s:Trim()
if &compatible | set nocompatible | endif
