#!/usr/bin/env pwsh
<#
.SYNOPSIS
    Removes old log files.
.DESCRIPTION
    Deletes *.log files older than the given number of days.
    TODO: compress instead of deleting.
#>
[CmdletBinding(SupportsShouldProcess)]
param(
    [Parameter(Mandatory = $true)]
    [string] $Path,
    [int] $Days = 30,
    [long] $MaxSize = 10MB
)

Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'

function Get-OldLog {
    param([string] $Folder, [datetime] $Before)
    Get-ChildItem -Path $Folder -Filter '*.log' -Recurse |
        Where-Object { $_.LastWriteTime -lt $Before -and $_.Length -gt 0 }
}

$cutoff = (Get-Date).AddDays(-$Days)
$old = @(Get-OldLog -Folder $Path -Before $cutoff)
$total = ($old | Measure-Object -Property Length -Sum).Sum
Write-Host "Found $($old.Count) files, $total bytes, under $Path`n"

foreach ($file in $old) {
    if ($file.Length -ge $MaxSize) {
        Write-Warning "large file: $($file.FullName)"
        continue
    }
    if ($PSCmdlet.ShouldProcess($file.FullName, 'Remove')) {
        Remove-Item -LiteralPath $file.FullName -Force
    }
}

$report = @"
Path:    $Path
Cutoff:  $($cutoff.ToString('yyyy-MM-dd'))
Removed: $($old.Count)
"@
$template = @'
No $expansion in here, `n stays as written.
'@

$hex = 0x1F; $ratio = 0.5e2; $name = "it's ""quoted"""
switch -Regex ($env:OS) {
    'Windows' { $sep = '\' }
    default   { $sep = '/' }
}
$report, $template, $hex, $ratio, $name, [System.IO.Path]::Combine($Path, 'x') | Out-String
try { throw [System.IO.IOException]::new('disk') } catch { Write-Error $_ } finally { exit 0 }
